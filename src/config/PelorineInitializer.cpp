#include "config/PelorineInitializer.hpp"
