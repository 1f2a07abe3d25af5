#include "align/FineTuning.hpp"
