// The module's headless units share this library; this header only names it.
#pragma once
namespace vgn::module {
inline constexpr const char* kProgramName = "VGnPplad";
}
