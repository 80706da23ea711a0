#pragma once
// The few XML DOM operations the TVT and Lilin adapters need, over pugixml: parse a text into a
// tree, find the first or n-th child element of a name, count child elements, take a child element
// by position, read an element's text or an attribute, replace an element's text and serialise the
// tree into one line. A missing node is an empty XmlNode on which every operation is harmless.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace webapi {

class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node node) : node_(node) {}

  explicit operator bool() const { return !node_.empty(); }
  // The n-th (from 0) child element of that name; empty when there is none.
  XmlNode Child(std::string_view name, std::size_t n = 0) const;
  // The child element at that position among all child elements.
  XmlNode ChildAt(std::size_t index) const;
  // Number of child elements (of that name, when one is given).
  std::size_t ChildCount(std::string_view name = {}) const;
  // The element's text (CDATA included); empty for a missing node.
  std::string Text() const;
  // Whether the element holds any text.
  bool HasText() const;
  // The attribute's value; empty when it is missing.
  std::string Attribute(std::string_view name) const;
  // Whether the attribute is present.
  bool HasAttribute(std::string_view name) const;
  // Replaces the element's text; false for a missing node.
  bool SetText(const std::string& text);

 private:
  pugi::xml_node node_;
};

class XmlDocument {
 public:
  // Parses the text; false (and an empty tree) when it is not well-formed XML.
  bool Parse(std::string_view text);
  // The document itself, whose children are the top elements.
  XmlNode Document() const { return XmlNode(doc_); }
  // The whole tree as one line without indentation, declaration included.
  std::string Serialize() const;

 private:
  pugi::xml_document doc_;
};

}  // namespace webapi
