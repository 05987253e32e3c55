/*
 * Generates a Maildir folder of synthetic MIME messages for the bench. A fixed-seed xorshift
 * generator first plans every message: a plain or alternative body, staying in new/ or not, and up
 * to three attachments of binary, text or attached-message kind. Attachment sizes are then drawn
 * log-uniformly and scaled to the byte budget. Messages are built with GMime in plan order,
 * drawing more numbers from the same generator, then serialized and written to cur/ or new/. The
 * returned totals are summed from the plan, so the plan, counts and sizes depend only on the
 * arguments.
 */
#include "MixedMaildir.h"

#include "mailstore/GMime.h"
#include "mailstore/GMimeLibrary.h"
#include "mailstore/GObjectRef.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <cmath>

namespace {

// Attachment size limits in bytes, 10 KiB and 2 MiB; the lower limit gives way when the budget is
// too small.
constexpr qint64 SmallestAttachment = 10 * 1024;
constexpr qint64 LargestAttachment = 2 * 1024 * 1024;
// Delivery times in Unix seconds: message i is dated this value plus 60·i, and attached messages
// count backwards from it.
constexpr qint64 FirstDelivery = 1700000000;

// xorshift64*: fast enough to fill a gigabyte, and the same folder every time.
class Random {
public:
    // The seed must be non-zero, since an all-zero state stays zero.
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 Next() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        // The three shifts update the state; only the returned value is multiplied, never the
        // stored state.
        return m_state * 2685821657736338717ULL;
    }
    // Modulo reduction; bound must be positive.
    int Below(int bound) { return static_cast<int>(Next() % static_cast<quint64>(bound)); }
    // The top 53 bits divided by 2^53, uniform in [0, 1) and never 1.
    double Unit() { return static_cast<double>(Next() >> 11) / static_cast<double>(1ULL << 53); }
    // One draw per eight bytes in host byte order, then one draw per leftover byte, so 20 bytes
    // take 2 + 4 = 6 draws.
    void Fill(guint8* bytes, qint64 size) {
        qint64 at = 0;
        for (; at + 8 <= size; at += 8) {
            const quint64 word = Next();
            std::memcpy(bytes + at, &word, 8);
        }
        for (; at < size; ++at)
            bytes[at] = static_cast<guint8>(Next());
    }

private:
    quint64 m_state;
};

enum class Kind { Binary, Text, Message };

struct PlannedAttachment {
    Kind kind = Kind::Binary;
    qint64 size = 0;
};

struct PlannedMessage {
    QList<PlannedAttachment> attachments;
    bool alternativeBody = false;
    bool delivered = false; // still in new/, never seen by a mail client
};

// The upper bound of log-uniform sizes from `lower` whose mean is `mean`.
double UpperBoundForMean(double lower, double mean) {
    // low starts just above lower because the mean formula divides by log(upper/lower), which is 0
    // when the two are equal.
    double low = lower * 1.0001;
    double high = static_cast<double>(LargestAttachment);
    // Mean of a log-uniform size on [lower, upper]. For example, lower 10240 and upper 2097152
    // give 2086912 / ln 204.8 ≈ 392000.
    const auto meanUpTo = [lower](double upper) {
        return (upper - lower) / std::log(upper / lower);
    };
    // If even the largest allowed bound gives too small a mean, that bound is returned and the
    // later scaling makes up the rest.
    if (meanUpTo(high) <= mean)
        return high;
    // Bisection, valid because the mean grows with upper. low moves up while the mean is too
    // small, and 60 halvings shrink the interval far below a byte.
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        (meanUpTo(middle) < mean ? low : high) = middle;
    }
    return high;
}

QList<PlannedMessage> Plan(int messages, qint64 decodedBytes, Random& random) {
    QList<PlannedMessage> plan(messages);
    int attachments = 0;
    for (PlannedMessage& message : plan) {
        // Per message, in this order of draws: 3 in 10 get an alternative body, 1 in 20 stay in
        // new/, and 2 in 5 get no attachments. The others get one to three attachments.
        message.alternativeBody = random.Below(10) < 3;
        message.delivered = random.Below(20) == 0;
        if (random.Below(5) < 2)
            continue;
        const int count = 1 + random.Below(3);
        for (int a = 0; a < count; ++a) {
            // Kinds in the proportion 12:5:3 out of 20: binary, text, attached message.
            const int roll = random.Below(20);
            message.attachments.append({roll < 12   ? Kind::Binary
                                        : roll < 17 ? Kind::Text
                                                    : Kind::Message,
                                        0});
        }
        attachments += count;
    }
    if (attachments == 0)
        return plan;
    // A folder of very many small messages cannot keep to the smallest size
    // and the budget at once; the budget wins.
    const double mean = static_cast<double>(decodedBytes) / attachments;
    const double lower = std::min<double>(SmallestAttachment, mean / 2);
    const double upper = UpperBoundForMean(lower, mean);
    double total = 0;
    for (PlannedMessage& message : plan) {
        for (PlannedAttachment& attachment : message.attachments) {
            // lower·(upper/lower)^u with u uniform in [0, 1) spreads sizes evenly on a log scale
            // from lower up to upper.
            attachment.size = static_cast<qint64>(lower * std::pow(upper / lower, random.Unit()));
            total += static_cast<double>(attachment.size);
        }
    }
    // Scaling to the budget, then truncating and clamping to [lower, LargestAttachment], means the
    // sum need not equal decodedBytes exactly. That is why the returned total adds up the planned
    // sizes.
    const double scale = static_cast<double>(decodedBytes) / total;
    for (PlannedMessage& message : plan) {
        for (PlannedAttachment& attachment : message.attachments)
            attachment.size = std::clamp<qint64>(static_cast<qint64>(attachment.size * scale),
                                                 static_cast<qint64>(lower), LargestAttachment);
    }
    return plan;
}

// Some words carry non-ASCII letters, which quoted-printable encoding must escape.
const char* const Words[] = {"the",     "quarterly", "figures", "are",  "attached", "Grüße",
                             "from",    "Straße",    "meeting", "über", "budget",   "déjà",
                             "review",  "numbers",   "next",    "week", "and",      "naïve",
                             "invoice", "please",    "see",     "café", "report",   "für"};

// Words joined by spaces, with a newline once a line reaches a limit drawn per call between 50 and
// 199 characters; the result is cut to exactly size bytes.
QByteArray Prose(Random& random, qint64 size) {
    QByteArray text;
    text.reserve(size + 200);
    int lineLength = 0;
    const int lineLimit = 50 + random.Below(150);
    while (text.size() < size) {
        const QByteArray word = Words[random.Below(std::size(Words))];
        text += word;
        lineLength += word.size() + 1;
        if (lineLength >= lineLimit) {
            text += '\n';
            lineLength = 0;
        } else {
            text += ' ';
        }
    }
    text.truncate(size);
    return text;
}

GObjectRef<GMimeObject> TextPart(const char* subtype, const QByteArray& text,
                                 GMimeContentEncoding encoding) {
    auto part = GObjectRef<GMimeTextPart>::adopt(g_mime_text_part_new_with_subtype(subtype));
    g_mime_text_part_set_text(part.get(), text.constData());
    g_mime_part_set_content_encoding(GMIME_PART(part.get()), encoding);
    return GObjectRef<GMimeObject>::share(GMIME_OBJECT(part.get()));
}

GObjectRef<GMimeObject> Body(Random& random, bool alternative) {
    // Body prose of 500 to 3499 bytes; the alternative variant adds the same text wrapped in HTML
    // as a second part.
    const QByteArray text = Prose(random, 500 + random.Below(3000));
    if (!alternative)
        return TextPart("plain", text, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    auto both = GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("alternative"));
    g_mime_multipart_add(both.get(),
                         TextPart("plain", text, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE).get());
    g_mime_multipart_add(both.get(),
                         TextPart("html", "<html><body><p>" + text + "</p></body></html>",
                                  GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
                             .get());
    return GObjectRef<GMimeObject>::share(GMIME_OBJECT(both.get()));
}

struct BinaryType {
    const char* type;
    const char* subtype;
    const char* suffix;
};

const BinaryType BinaryTypes[] = {
    {"application", "pdf", ".pdf"},
    {"image", "jpeg", ".jpg"},
    {"application", "zip", ".zip"},
    {"application", "vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
    {"application", "octet-stream", ".bin"}};

// An attachment of size random bytes with a type drawn from BinaryTypes and base64 as its transfer
// encoding.
GObjectRef<GMimeObject> BinaryPart(Random& random, qint64 size, int number) {
    const BinaryType& type = BinaryTypes[random.Below(std::size(BinaryTypes))];
    auto part = GObjectRef<GMimePart>::adopt(g_mime_part_new_with_type(type.type, type.subtype));
    GByteArray* bytes = g_byte_array_sized_new(static_cast<guint>(size));
    // Setting the size makes the array's length size, so Fill writes over all of it.
    g_byte_array_set_size(bytes, static_cast<guint>(size));
    random.Fill(bytes->data, size);
    auto stream = GObjectRef<GMimeStream>::adopt(g_mime_stream_mem_new_with_byte_array(bytes));
    auto content = GObjectRef<GMimeDataWrapper>::adopt(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), content.get());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    // Every seventh name needs RFC 2231 to travel.
    const QByteArray name =
        (number % 7 == 0 ? "Übersicht " : "scan-") + QByteArray::number(number) + type.suffix;
    g_mime_part_set_filename(part.get(), name.constData());
    return GObjectRef<GMimeObject>::share(GMIME_OBJECT(part.get()));
}

// A prose attachment of size bytes with subtype plain or csv, always named notes-N.txt.
GObjectRef<GMimeObject> QuotedTextPart(Random& random, qint64 size, int number) {
    GObjectRef<GMimeObject> part = TextPart(random.Below(2) ? "plain" : "csv", Prose(random, size),
                                            GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_part_set_filename(GMIME_PART(part.get()),
                             ("notes-" + QByteArray::number(number) + ".txt").constData());
    return part;
}

GObjectRef<GMimeMessage> Message(const QByteArray& subject, qint64 delivered) {
    auto message = GObjectRef<GMimeMessage>::adopt(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, "Ann Example",
                               "ann@example.org");
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, "Bob Example",
                               "bob@example.org");
    // The subject is given as UTF-8; the date comes from Unix seconds in UTC.
    g_mime_message_set_subject(message.get(), subject.constData(), "utf-8");
    GDateTime* date = g_date_time_new_from_unix_utc(delivered);
    g_mime_message_set_date(message.get(), date);
    g_date_time_unref(date);
    return message;
}

// The whole attached message decodes to about `size` bytes: its own text
// and, beyond a few kilobytes, a binary of its own.
GObjectRef<GMimeObject> AttachedMessagePart(Random& random, qint64 size, int number) {
    // The inner message is dated number seconds before FirstDelivery.
    auto inner = Message("Fwd: Minutes " + QByteArray::number(number), FirstDelivery - number);
    constexpr qint64 InnerText = 2048;
    // Up to 4096 bytes, the inner message is text only, e.g. size 3000 gives 3000 bytes of prose.
    if (size <= 2 * InnerText) {
        g_mime_message_set_mime_part(
            inner.get(),
            TextPart("plain", Prose(random, size), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE).get());
    } else {
        auto mixed = GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), TextPart("plain", Prose(random, InnerText),
                                                   GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
                                              .get());
        // base64 grows the binary by a third inside the attached message.
        g_mime_multipart_add(mixed.get(),
                             BinaryPart(random, (size - InnerText) * 3 / 4, number).get());
        g_mime_message_set_mime_part(inner.get(), GMIME_OBJECT(mixed.get()));
    }
    auto part = GObjectRef<GMimeMessagePart>::adopt(
        g_mime_message_part_new_with_message("rfc822", inner.get()));
    g_mime_object_set_disposition(GMIME_OBJECT(part.get()), "attachment");
    return GObjectRef<GMimeObject>::share(GMIME_OBJECT(part.get()));
}

QByteArray MessageBytes(Random& random, const PlannedMessage& planned, int index,
                        int& attachmentNumber) {
    const QByteArray subject =
        (index % 5 == 0 ? "Quartalszahlen für " : "Report ") + QByteArray::number(index);
    // Sixty seconds apart: index 3 is dated FirstDelivery + 180.
    auto message = Message(subject, FirstDelivery + qint64(index) * 60);
    GObjectRef<GMimeObject> body = Body(random, planned.alternativeBody);
    // With no attachments the body is the whole message. Otherwise a multipart/mixed holds the
    // body first, then attachments numbered across the whole folder through attachmentNumber.
    if (planned.attachments.isEmpty()) {
        g_mime_message_set_mime_part(message.get(), body.get());
    } else {
        auto mixed = GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), body.get());
        for (const PlannedAttachment& attachment : planned.attachments) {
            const int number = ++attachmentNumber;
            const GObjectRef<GMimeObject> part =
                attachment.kind == Kind::Binary ? BinaryPart(random, attachment.size, number)
                : attachment.kind == Kind::Text
                    ? QuotedTextPart(random, attachment.size, number)
                    : AttachedMessagePart(random, attachment.size, number);
            g_mime_multipart_add(mixed.get(), part.get());
        }
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    }
    auto stream = GObjectRef<GMimeStream>::adopt(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, stream.get());
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    // The bytes are copied into the QByteArray before the memory stream is released.
    return QByteArray(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

} // namespace

std::optional<MixedMaildirContents> WriteMixedMaildir(const QString& root, int messages,
                                                      qint64 decodedBytes) {
    // GMime is set up before any part is built.
    EnsureGMimeInitialised();
    for (const char* sub : {"cur", "new", "tmp"}) {
        if (!QDir(root).mkpath(QLatin1String(sub)))
            return std::nullopt;
    }
    Random random(0x5eed2026);
    // Planning draws first, so the plan does not depend on how many draws building the messages
    // takes.
    const QList<PlannedMessage> plan = Plan(messages, decodedBytes, random);
    MixedMaildirContents contents;
    contents.messages = messages;
    int attachmentNumber = 0;
    for (int index = 0; index < messages; ++index) {
        const PlannedMessage& planned = plan[index];
        // Name from the delivery time and the index; index 2 gives "1700000120.M2P4242Q2.bench".
        const QString unique = QStringLiteral("%1.M%2P4242Q%2.bench")
                                   .arg(FirstDelivery + qint64(index) * 60)
                                   .arg(index);
        // Delivered messages go to new/ under the bare name; the rest go to cur/ with the ":2,S"
        // info suffix, the Maildir seen flag.
        QFile file(root + (planned.delivered
                               ? QStringLiteral("/new/") + unique
                               : QStringLiteral("/cur/") + unique + QStringLiteral(":2,S")));
        const QByteArray bytes = MessageBytes(random, planned, index, attachmentNumber);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return std::nullopt;
        // bytesOnDisk counts the serialized message, while decodedBytes sums the planned
        // attachment sizes, not their encoded form.
        contents.bytesOnDisk += bytes.size();
        if (!planned.attachments.isEmpty())
            ++contents.messagesWithAttachments;
        for (const PlannedAttachment& attachment : planned.attachments) {
            ++contents.attachments;
            contents.decodedBytes += attachment.size;
        }
    }
    return contents;
}
