// Compiled with one target's include root (VGN_PROBE_<target>): the headers of the layers
// above it must not be visible there, its own must be.
#define VGN_SEES(path) __has_include(path)

#if defined(VGN_PROBE_SERVER)
#  if !VGN_SEES("server/Database.h") || VGN_SEES("data/SClientDataSet.h") || VGN_SEES("report/model/Report.h")
#    error "server sees a layer above it"
#  endif
#elif defined(VGN_PROBE_DATA)
#  if !VGN_SEES("server/Database.h") || VGN_SEES("report/model/Report.h") || VGN_SEES("suite/core/Ugnnorma.h")
#    error "data sees a layer above it"
#  endif
#elif defined(VGN_PROBE_REPORT_MODEL) || defined(VGN_PROBE_REPORT_XML) || defined(VGN_PROBE_REPORT_SCRIPT) \
    || defined(VGN_PROBE_REPORT_LAYOUT) || defined(VGN_PROBE_REPORT_RENDER) || defined(VGN_PROBE_REPORT_EXPORT) \
    || defined(VGN_PROBE_REPORT_PREVIEW)
#  if !VGN_SEES("report/model/Report.h") || VGN_SEES("data/SClientDataSet.h") || VGN_SEES("server/Database.h") \
      || VGN_SEES("suite/core/Ugnnorma.h") || VGN_SEES("module/core/DGnPplad.h")
#    error "the report engine sees the data layer, the suite or the module"
#  endif
#  if defined(VGN_PROBE_REPORT_MODEL) && (VGN_SEES("report/script/Interpreter.h") || VGN_SEES("report/xml/LayoutReader.h"))
#    error "the report model sees the parts built on it"
#  endif
#elif defined(VGN_PROBE_SUITE_CORE) || defined(VGN_PROBE_SUITE)
#  if !VGN_SEES("data/SClientDataSet.h") || VGN_SEES("module/core/DGnPplad.h") || VGN_SEES("tools/commands/CommandLine.h")
#    error "the suite sees the module or the tool"
#  endif
#  if defined(VGN_PROBE_SUITE_CORE) && VGN_SEES("suite/widgets/TVNotas.h")
#    error "the suite's core sees its widgets"
#  endif
#elif defined(VGN_PROBE_MODULE_CORE)
#  if !VGN_SEES("suite/core/Ugnnorma.h") || VGN_SEES("module/library/CGnPplad.h") || VGN_SEES("suite/widgets/TVNotas.h") \
      || VGN_SEES("tools/commands/CommandLine.h")
#    error "the module's core sees widgets, the library or the tool"
#  endif
#elif defined(VGN_PROBE_TOOL_COMMANDS)
#  if !VGN_SEES("module/core/DGnPplad.h") || VGN_SEES("suite/widgets/TVNotas.h") || VGN_SEES("module/library/CGnPplad.h")
#    error "the command-line tool sees widgets"
#  endif
#elif defined(VGN_PROBE_VGNPPLAD_HOST)
#  if !VGN_SEES("host/LoginOptions.h") || VGN_SEES("module/core/DGnPplad.h") || VGN_SEES("module/library/CGnPplad.h") \
      || VGN_SEES("server/Database.h")
#    error "the host sees the module"
#  endif
#else
#  error "unknown probe"
#endif
