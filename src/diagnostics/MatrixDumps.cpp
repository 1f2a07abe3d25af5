#include "diagnostics/MatrixDumps.hpp"
