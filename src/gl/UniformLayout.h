// A uniform layout: the members of a plain uniform record, each with the GLSL name it sets,
// its type and its place, so a program can resolve the locations once and set the whole record
// in one call. Kept free of GL so CPU code can share the records.
#pragma once

#include <cstddef>
#include <type_traits>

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

// A sampler's texture unit: an int to C++ and to glUniform1i, a sampler2D to GLSL.
struct TextureUnit {
  int unit = 0;
  constexpr TextureUnit(int u = 0) : unit(u) {}  // implicit both ways: a unit is its number
  constexpr operator int() const { return unit; }
};

enum class UniformType { Int, Float, Float2, Float3, Sampler };

// An enum with an int's size is set as an int.
template <typename T>
constexpr UniformType UniformTypeOf() {
  static_assert(std::is_enum_v<T> && sizeof(T) == sizeof(int), "not a type a uniform record holds");
  return UniformType::Int;
}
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
template <>
constexpr UniformType UniformTypeOf<TextureUnit>() {
  return UniformType::Sampler;
}

// The GLSL type a uniform of that type is declared with.
constexpr const char* GlslTypeName(UniformType type) {
  switch (type) {
    case UniformType::Int: return "int";
    case UniformType::Float: return "float";
    case UniformType::Float2: return "vec2";
    case UniformType::Float3: return "vec3";
    case UniformType::Sampler: return "sampler2D";
  }
  return "";
}

// How many scalars a uniform of that type holds (a sampler: its unit).
constexpr int ComponentCount(UniformType type) {
  return type == UniformType::Float2 ? 2 : type == UniformType::Float3 ? 3 : 1;
}

// One member of a uniform record: the GLSL name it sets, its type and where it sits.
struct UniformField {
  const char* glslName;
  UniformType type;
  std::size_t offset;
  std::size_t size;
};

// The field of `member` in `Record`, e.g. FXGL_UNIFORM(MatteUniforms, thr, "uThr").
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
