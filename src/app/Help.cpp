#include "app/Help.hpp"
