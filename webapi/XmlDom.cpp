/*
 * Searches walk a node's direct children in document order and step over comments, text and
 * declarations. An XmlNode is only a pugixml handle into the tree its XmlDocument owns, so it must
 * not be used once that document is parsed again or destroyed. Text set through a node therefore
 * shows in the next Serialize.
 */
#include "webapi/XmlDom.h"

#include <sstream>

namespace webapi {
namespace {

bool NameIs(const pugi::xml_node& node, std::string_view name) {
  return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

}  // namespace

XmlNode XmlNode::Child(std::string_view name, std::size_t n) const {
  for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
    if (!NameIs(child, name)) continue;
    // n counts down on matching names only, so other elements in between do not shift the
    // position.
    if (n == 0) return XmlNode(child);
    --n;
  }
  return {};
}

XmlNode XmlNode::ChildAt(std::size_t index) const {
  for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (index == 0) return XmlNode(child);
    --index;
  }
  return {};
}

std::size_t XmlNode::ChildCount(std::string_view name) const {
  std::size_t count = 0;
  for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && (name.empty() || NameIs(child, name))) ++count;
  }
  return count;
}

std::string XmlNode::Text() const { return node_.text().get(); }

bool XmlNode::HasText() const { return !node_.text().empty(); }

std::string XmlNode::Attribute(std::string_view name) const {
  // The copy supplies the terminating zero that pugixml needs and a string_view does not promise.
  return node_.attribute(std::string(name).c_str()).value();
}

bool XmlNode::HasAttribute(std::string_view name) const { return !node_.attribute(std::string(name).c_str()).empty(); }

bool XmlNode::SetText(const std::string& text) {
  if (node_.empty()) return false;
  return node_.text().set(text.c_str());
}

bool XmlDocument::Parse(std::string_view text) {
  // The declaration stays in the tree so that a serialised reply keeps it; CDATA stays CDATA.
  constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration;
  const pugi::xml_parse_result result = doc_.load_buffer(text.data(), text.size(), kParseFlags, pugi::encoding_utf8);
  // pugixml keeps the part read before an error; the reset drops it, so a failed parse leaves no
  // half tree.
  if (!result) doc_.reset();
  return static_cast<bool>(result);
}

std::string XmlDocument::Serialize() const {
  std::ostringstream out;
  // One line, no indentation; the tree's own declaration is written, none is added.
  doc_.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

}  // namespace webapi
