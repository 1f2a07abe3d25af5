#include "profile/InitialProfile.hpp"
