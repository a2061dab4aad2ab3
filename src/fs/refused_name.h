#pragma once

namespace orvale_app_lib::fs {

class OpenFolder;

// Whether an error met at a name is the drive's refusal of that name.
bool refuses_name(int error);

// Whether an error met at a name may be the drive's refusal of it: FUSE
// drivers refuse a name they cannot hold with EPERM or EACCES (fusefat) or
// ENOENT (exfat-fuse), as they refuse a folder they may not write.
bool may_refuse_name(int error);

// Whether the folder takes a new file of a plain name: then an error of
// may_refuse_name() met at another name there was that name's fault alone.
bool takes_plain_name(const OpenFolder& folder);

}  // namespace orvale_app_lib::fs
