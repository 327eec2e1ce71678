#pragma once

// Each explorer library compiles its own copy of the kit inside a namespace
// of its own (NewsRover, FileRover, WebRover), so classes that share a name
// across the libraries never meet in one process.
#ifndef SIVANO_EXPLORER_NS
#error "SIVANO_EXPLORER_NS must name the explorer library's namespace"
#endif
