#include <iostream>

namespace std {

// Holds nothing, so it needs no construction before the program starts.
ostream cout;

}  // namespace std
