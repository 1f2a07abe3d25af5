#include "app/RunDriver.hpp"
