#include "sequence/FastaReader.hpp"
