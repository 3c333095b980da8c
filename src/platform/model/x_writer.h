// Writer of .x files in text or binary form (optionally MSZIP-compressed): a whole document,
// or a mesh record as a Mesh data object. Used to save meshes and to make test content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/model/x_document.h"

namespace platform::model {

struct x_mesh;

enum class x_format : std::uint8_t { text, binary };

struct x_write_options {
  x_format format = x_format::text;
  bool doubles = false;     // reals as 64-bit ("0064")
  bool compressed = false;  // MSZIP blocks ("tzip", "bzip")
  // Also declare the standard templates the objects use; templates added to the document's
  // own set are always declared.
  bool declare_standard_templates = false;
};

// Writes the document's top-level objects with their children. Objects must hold the cells
// their templates lay out; references are written by the target's name (or guid).
bool write_x(const x_document& doc, const x_write_options& options, std::vector<std::uint8_t>& out,
             std::string& error);

// Adds the mesh as a Mesh data object (with normals, texture coordinates, vertex colours and
// material list as it has them) under `parent`, or at the top level.
x_object& add_x_mesh(x_document& doc, const x_mesh& mesh, x_object* parent = nullptr);

// A file holding the mesh alone.
bool write_x_mesh(const x_mesh& mesh, const x_write_options& options,
                  std::vector<std::uint8_t>& out, std::string& error);

}  // namespace platform::model
