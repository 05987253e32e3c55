/*
 * Walks an IMAP BODYSTRUCTURE parsed by libetpan and answers whether any part might be an
 * attachment, leaning towards yes: a missing structure or part counts as a possible attachment.
 * MayHaveAttachments recurses through multiparts and passes each single part to MayBeAttachment,
 * which checks the part's kind, its Content-Type parameters and its disposition with NamesAFile.
 */
#include "BodyStructure.h"

#include <QByteArray>

namespace {

// "filename", "name" and their RFC 2231 forms ("filename*", "name*0*").
bool NamesAFile(const mailimap_body_fld_param* parameters) {
    // A part without parameters names no file.
    if (!parameters)
        return false;
    for (clistiter* at = clist_begin(parameters->pa_list); at; at = clist_next(at)) {
        const auto* parameter = static_cast<mailimap_single_body_fld_param*>(clist_content(at));
        // Lower-cased so "FileName" matches; the prefix checks also catch continuations such as
        // "filename*0" and "name*0*".
        const QByteArray name = QByteArray(parameter->pa_name).toLower();
        if (name == "filename" || name == "name" || name.startsWith("filename*") ||
            name.startsWith("name*"))
            return true;
    }
    return false;
}

// Signed and encrypted mail is read, so that a run can say it left it alone.
bool IsSealedSubtype(const char* subtype) {
    const QByteArray name = QByteArray(subtype).toLower();
    return name == "signed" || name == "encrypted" || name == "pkcs7-mime" ||
           name == "x-pkcs7-mime";
}

bool MayBeAttachment(const mailimap_body_type_1part* part) {
    // An attached message always counts, and is settled before the basic-part fields are read.
    if (part->bd_type == MAILIMAP_BODY_TYPE_1PART_MSG)
        return true;
    if (part->bd_type == MAILIMAP_BODY_TYPE_1PART_BASIC &&
        part->bd_data.bd_type_basic->bd_media_basic &&
        IsSealedSubtype(part->bd_data.bd_type_basic->bd_media_basic->med_subtype))
        return true;
    // Text parts keep their fields under a different member from basic parts.
    const mailimap_body_fields* fields = part->bd_type == MAILIMAP_BODY_TYPE_1PART_TEXT
                                             ? part->bd_data.bd_type_text->bd_fields
                                             : part->bd_data.bd_type_basic->bd_fields;
    if (fields && NamesAFile(fields->bd_parameter))
        return true;
    const mailimap_body_fld_dsp* disposition =
        part->bd_ext_1part ? part->bd_ext_1part->bd_disposition : nullptr;
    // "ATTACHMENT", or an inline disposition that carries a filename, counts.
    return disposition && (QByteArray(disposition->dsp_type).toLower() == "attachment" ||
                           NamesAFile(disposition->dsp_attributes));
}

} // namespace

bool MayHaveAttachments(const mailimap_body* body) {
    // An unknown structure cannot rule out attachments, so the message is downloaded.
    if (!body)
        return true;
    if (body->bd_type == MAILIMAP_BODY_1PART)
        return !body->bd_data.bd_body_1part || MayBeAttachment(body->bd_data.bd_body_1part);
    const mailimap_body_type_mpart* multipart = body->bd_data.bd_body_mpart;
    // Sealed multiparts count, so they are downloaded and the run can report them; their inner
    // parts are not looked at.
    if (!multipart || IsSealedSubtype(multipart->bd_media_subtype))
        return true;
    for (clistiter* at = clist_begin(multipart->bd_list); at; at = clist_next(at)) {
        if (MayHaveAttachments(static_cast<mailimap_body*>(clist_content(at))))
            return true;
    }
    return false;
}
