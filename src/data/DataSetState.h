// States of a client dataset.
#pragma once

namespace vgn::data {

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

const char* dataSetStateName(DataSetState state);

} // namespace vgn::data
