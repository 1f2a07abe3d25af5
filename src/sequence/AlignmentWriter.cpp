#include "sequence/AlignmentWriter.hpp"
