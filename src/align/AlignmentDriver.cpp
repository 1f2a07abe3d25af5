#include "align/AlignmentDriver.hpp"
