// ZTElementalResults: the 1-based collection of the results of one composition search.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/server/ZTItemCollection.h"

class ZTElementalResults : public ZTItemCollection<ZTElementalResults, IZTElementalResults> {};
