// SPDX-License-Identifier: MIT
#include "chat/session/end_of_connection.h"

namespace chat {

// Builds the steps as a list without carrying any out. A hail connect gets the nine common steps;
// a session's end gets ten, with StopClock put in front of the same nine.
EndOfConnection EndOfConnectionSteps(bool hailConnect) {
    EndOfConnection end;
    end.status = hailConnect ? StatusKind::Normal : StatusKind::SessionEnded;
    if (!hailConnect) end.steps.push_back(EndStep::StopClock);
    for (const EndStep step : {EndStep::ClearSessionFlags, EndStep::EnableSendFile, EndStep::ShowTitle,
                               EndStep::ShowStatus, EndStep::CancelSockets, EndStep::DisconnectTones,
                               EndStep::CloseSockets, EndStep::ListenOff, EndStep::EnableSessionButtons}) {
        end.steps.push_back(step);
    }
    return end;
}

}  // namespace chat
