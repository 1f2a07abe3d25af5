#include "sequence/Alphabet.hpp"
