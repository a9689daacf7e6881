#include "UOpen.h"

namespace trevalon {

// --- Point picking (to be built) ----------------------------------------------

void TOpen::MyGraph1MouseDown(int, int) {}
void TOpen::Image1MouseDown(int, int) {}
void TOpen::Button7Click() {}

}  // namespace trevalon
