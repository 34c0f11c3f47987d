// A uniform layout: the members of a plain uniform record, each with the GLSL name it sets,
// its type and its place, so a program can resolve the locations once and set the whole record
// in one call. Kept free of GL so CPU code can share the records.
#pragma once

#include <cstddef>

namespace fxgl {

// Plain vectors for uniform records.
struct Float2 {
  float x = 0.0f;
  float y = 0.0f;
};
struct Float3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

enum class UniformType { Int, Float, Float2, Float3 };

template <typename T>
constexpr UniformType UniformTypeOf();
template <>
constexpr UniformType UniformTypeOf<int>() {
  return UniformType::Int;
}
template <>
constexpr UniformType UniformTypeOf<float>() {
  return UniformType::Float;
}
template <>
constexpr UniformType UniformTypeOf<Float2>() {
  return UniformType::Float2;
}
template <>
constexpr UniformType UniformTypeOf<Float3>() {
  return UniformType::Float3;
}

// One member of a uniform record: the GLSL name it sets, its type and where it sits.
struct UniformField {
  const char* glslName;
  UniformType type;
  std::size_t offset;
  std::size_t size;
};

// The field of `member` in `Record`, e.g. FXGL_UNIFORM(MatteUniforms, threshold, "uThr").
#define FXGL_UNIFORM(Record, member, glslName)                                                                    \
  ::fxgl::UniformField {                                                                                          \
    glslName, ::fxgl::UniformTypeOf<decltype(Record::member)>(), offsetof(Record, member), sizeof(Record::member) \
  }

// True when the fields tile the record without a gap, so none was left out of the list.
constexpr bool FieldsCoverRecord(const UniformField* fields, std::size_t count, std::size_t recordSize) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (fields[i].offset != end) return false;
    end += fields[i].size;
  }
  return end == recordSize;
}

}  // namespace fxgl
