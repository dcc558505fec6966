#pragma once

namespace pt::AccessibleNodes {

// Installs the accessible interfaces of the node table (the table as a list, its shown rows
// as list items, text nodes as static text); once, when the first table is made.
void install();

} // namespace pt::AccessibleNodes
