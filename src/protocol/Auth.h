// Password digest, web authorisation token and URL encoding.
#pragma once

#include <QString>

namespace wire {

// Salt appended to the password before hashing; the data service reads the
// configured value and falls back to this one.
inline constexpr char kDefaultPasswordSalt[] = "pepr:7391";

// The 32 lowercase hexadecimal characters of MD5(password + salt). Both texts
// are hashed as UTF-8, so an ASCII password gives the same digest whatever
// code page the peer uses.
QString passwordDigest(const QString& password, const QString& salt = QString::fromLatin1(kDefaultPasswordSalt));

// Token handed to the web pages: UTF-8 of userName + ":" + digest, Base64
// with CR LF after every full 76-character line that more output follows,
// then URL-encoded with spaces as "+".
QString webAuthToken(const QString& userName, const QString& digest);

// Keeps "-", ".", "_", 0-9, A-Z and a-z; a space becomes "+" (spaceAsPlus) or
// "%20"; every other UTF-16 code unit becomes "%" and its value in upper-case
// hexadecimal, at least two digits (units above 0xFF give more).
QString urlEncode(const QString& text, bool spaceAsPlus);

}  // namespace wire
