#pragma once

// The name list as assistive technology reads it: a table of the rows' cells under the
// column headers, as Qt reports a tree view. Qt 6.4 makes a new interface for a tree
// view's cell each time a screen reader asks for one and never frees it (about 3.7 KiB for
// every answer read, for as long as the program runs); this interface makes each header's
// and cell's once, keeps it while the list has that row, and reads the list when asked.

// Makes NameList's accessible interface this one; once is enough, more do nothing.
void installNameListAccessibility();
