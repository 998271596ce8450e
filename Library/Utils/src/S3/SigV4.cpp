/*
 * Builds the Authorization header value of an S3 request. CanonicalQuery encodes its pairs through
 * UriEncode, and that text enters Authorization unchanged, next to the payload hash. Authorization
 * joins these into the canonical request, hashes it, derives a key by chained HMACs and signs with
 * it. No state is kept between calls; the request sent must carry the same headers, query and time
 * as were signed, or the signature won't match.
 */
#include "S3/SigV4.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>

namespace S3Detail {

QByteArray UriEncode(const QByteArray& bytes, bool keepSlash)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, so a byte from 0x80 up can't give a negative index into the digits: 0xE4
        // splits into 14 and 4, hence %E4.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
            u == '.' || u == '~' || (keepSlash && u == '/')) {
            out.append(c);
        } else {
            out.append('%');
            out.append(hex[u >> 4]);
            out.append(hex[u & 0x0F]);
        }
    }
    return out;
}

QByteArray CanonicalQuery(const Pairs& query)
{
    Pairs encoded;
    for (const auto& [key, value] : query)
        encoded.append({UriEncode(key, false), UriEncode(value, false)});
    // Sorted after encoding, because the order can differ: raw '-' comes before '/', but '/'
    // encoded as %2F comes before '-'.
    std::sort(encoded.begin(), encoded.end());
    QByteArray out;
    for (const auto& [key, value] : encoded) {
        if (!out.isEmpty())
            out.append('&');
        out.append(key + "=" + value);
    }
    return out;
}

QByteArray Sha256Hex(const QByteArray& data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), digest);
    return QByteArray(reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH).toHex();
}

QByteArray HmacSha256(const QByteArray& key, const QByteArray& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), key.size(), reinterpret_cast<const unsigned char*>(data.constData()),
         size_t(data.size()), digest, &length);
    // Raw bytes, not hex: Authorization feeds each result in as the next key.
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

QByteArray Authorization(const SigningInput& input)
{
    Pairs headers;
    for (const auto& [name, value] : input.headers)
        headers.append({name.toLower().trimmed(), value.simplified()});
    // Names are lower-cased first, so both header lists below share one order whatever case the
    // caller used.
    std::sort(headers.begin(), headers.end());
    QByteArray canonicalHeaders;
    QByteArray signedHeaders;
    for (const auto& [name, value] : headers) {
        canonicalHeaders += name + ":" + value + "\n";
        signedHeaders += (signedHeaders.isEmpty() ? "" : ";") + name;
    }
    // canonicalHeaders already ends in a newline; the one added after it makes the required blank
    // line.
    const QByteArray canonicalRequest = input.method + "\n" + input.canonicalUri + "\n" + input.canonicalQuery + "\n" +
                                        canonicalHeaders + "\n" + signedHeaders + "\n" + input.payloadHash;
    const QByteArray date = input.amzDate.left(8);
    const QByteArray scope = date + "/" + input.region + "/s3/aws4_request";
    const QByteArray stringToSign =
        "AWS4-HMAC-SHA256\n" + input.amzDate + "\n" + scope + "\n" + Sha256Hex(canonicalRequest);
    // Each step narrows the key to the day, region and service named in the scope, so both must
    // use the same values.
    QByteArray key = HmacSha256("AWS4" + input.secretKey, date);
    key = HmacSha256(key, input.region);
    key = HmacSha256(key, "s3");
    key = HmacSha256(key, "aws4_request");
    const QByteArray signature = HmacSha256(key, stringToSign).toHex();
    return "AWS4-HMAC-SHA256 Credential=" + input.accessKey + "/" + scope + ", SignedHeaders=" + signedHeaders +
           ", Signature=" + signature;
}

} // namespace S3Detail
