// Ids of the game variable names the library's compiled code uses as
// constants: the game's link record registers its 82 names in this
// numbering from 100000.
#pragma once

#include <cstdint>

namespace jsons_id {
constexpr int32_t kStruct4 = 100004;  // ___struct___4
constexpr int32_t kStruct5 = 100005;  // ___struct___5
constexpr int32_t kStruct6 = 100006;  // ___struct___6
constexpr int32_t kStruct7 = 100007;  // ___struct___7
constexpr int32_t kData = 100008;     // _data
constexpr int32_t kDescription = 100019;
constexpr int32_t kGet = 100027;
constexpr int32_t kJsonStruct = 100040;
constexpr int32_t kParseException = 100041;  // JsonStructParseException
constexpr int32_t kTypeException = 100042;   // JsonStructTypeException
constexpr int32_t kKeys = 100044;
constexpr int32_t kPos = 100059;
constexpr int32_t kSet = 100062;
constexpr int32_t kSize = 100063;
constexpr int32_t kStr = 100065;
constexpr int32_t kToString = 100068;
constexpr int32_t kValue = 100073;
}  // namespace jsons_id
