#include "files/batch.hpp"
