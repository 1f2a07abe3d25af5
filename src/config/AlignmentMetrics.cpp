#include "config/AlignmentMetrics.hpp"
