#include "align/ProfileAlignment.hpp"
