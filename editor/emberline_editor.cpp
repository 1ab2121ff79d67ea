#include "editor/emberline_editor.h"
