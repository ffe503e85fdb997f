#include "ftp/core/RetryPolicy.h"

#include "ftp/core/FtpErrors.h"

bool RetryPolicy::connectionLost(quint32 error, int responseCode)
{
    switch (error) {
    case FtpError::ConnectionAborted:
    case FtpError::Timeout:
    case FtpError::CannotConnect:
        return true;
    case FtpError::ExtendedError:
        return responseCode == 421 || responseCode == 425 || responseCode == 426;
    default:
        return false;
    }
}

bool RetryPolicy::tryAgain(quint32 error, int responseCode, int failures)
{
    return failures >= 1 && failures <= kRetries && connectionLost(error, responseCode);
}

int RetryPolicy::waitMs(int retry)
{
    return 500 * qBound(1, retry, kRetries);
}
