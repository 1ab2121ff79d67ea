// The full edition's bitmaps, painted in code: registering puts a painter for every bitmap id the
// editor uses into the kit's resource registry, which paints each one on first use and keeps it.
#pragma once

// Registers the ids that are not registered yet, so calling it again changes nothing and keeps the
// pixels already painted.
void registerEmberline2Artwork();
