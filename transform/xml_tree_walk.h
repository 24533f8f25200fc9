// A depth-first walk of a pugixml subtree, in document order, without recursion: a document
// nested as deep as it likes cannot exhaust the stack.
#pragma once

#include <pugixml.hpp>

namespace norvane {

// The node after node's subtree in a walk of root's subtree, or an empty node when none is.
inline pugi::xml_node NextAfterSubtree(pugi::xml_node node, const pugi::xml_node& root) {
  while (node != root) {
    if (node.next_sibling()) return node.next_sibling();
    node = node.parent();
  }
  return {};
}

// The node after node in a walk of root's subtree (which starts at root.first_child() and
// never visits root), or an empty node at its end.
inline pugi::xml_node NextInWalk(pugi::xml_node node, const pugi::xml_node& root) {
  if (node.first_child()) return node.first_child();
  return NextAfterSubtree(node, root);
}

}  // namespace norvane
