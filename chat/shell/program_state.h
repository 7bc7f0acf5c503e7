// SPDX-License-Identifier: MIT
#pragma once
// Every flag of the program in one include, for code that reads across
// owners. Each flag is declared beside its owner: prefer the owner's header.

#include "chat/hail/hail_state.h"
#include "chat/session/connection_state.h"
#include "chat/shell/local_address.h"
#include "chat/transfer/transfer_state.h"
