#include "app/Iteration.hpp"
