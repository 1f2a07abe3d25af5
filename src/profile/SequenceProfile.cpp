#include "profile/SequenceProfile.hpp"
