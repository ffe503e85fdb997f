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
    if (failures < 1 || failures > kRetries)
        return false;
    // A second failure in a row is a try on a new login after a lost connection: a refused
    // login then says that the server has not let go of the lost one yet, or takes only every
    // other login, not that the user's name and password no longer do.
    return connectionLost(error, responseCode) || (error == FtpError::LoginFailure && failures >= 2);
}

int RetryPolicy::waitMs(int retry)
{
    return 500 * qBound(1, retry, kRetries);
}
