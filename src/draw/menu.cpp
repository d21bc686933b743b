// Placeholder bodies: the menu column is being built.
#include "draw/menu.h"

void DrawMenuBar() {}
void MenuStep() {}
