#include "sequence/FSequence.hpp"
