#include "align/FNW.hpp"
