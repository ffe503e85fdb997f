#pragma once

#include <QtGlobal>

// When a file of a job is tried again: only when the connection went away under it (the link
// dropped, the server went silent or closed the session), never when the server refused the
// file or the PC's side failed, which trying again would only repeat. Such a file is tried up
// to three more times, each after a short wait that grows, on a new login, from where the last
// try stopped; then it counts as failed. A refused new login counts as the connection still
// lost: the same name and password logged in a moment ago.
class RetryPolicy {
public:
    static constexpr int kRetries = 3;

    // The connection was lost rather than the request refused: error 12030 (lost), 12002 (the
    // server went silent), 12029 (the server cannot be reached just now), or a refusal whose
    // reply says that the connection is closing (421, 425 and 426).
    static bool connectionLost(quint32 error, int responseCode);

    // Whether a file whose copy has now failed `failures` times in a row is tried again.
    static bool tryAgain(quint32 error, int responseCode, int failures);
    // The wait before try number `retry` (1 to kRetries) after the first: 0.5, 1 and 1.5 s.
    static int waitMs(int retry);
};
