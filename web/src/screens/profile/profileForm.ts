import { joinCommaList, splitCommaList } from "../../core/commaList";
import type { AccountUser, UpdateProfileRequest } from "../../core/types";

export const TEXT_KEYS = [
  "artist_name",
  "city",
  "bio",
  "link_instagram",
  "link_soundcloud",
  "link_mixcloud",
  "link_youtube",
  "link_website",
] as const;

type TextKey = (typeof TEXT_KEYS)[number];

export type ProfileForm = Record<TextKey | "music_styles" | "event_types", string>;

export function formFromUser(user: AccountUser): ProfileForm {
  const form = {} as ProfileForm;
  for (const key of TEXT_KEYS) form[key] = user[key] ?? "";
  form.music_styles = joinCommaList(user.music_styles ?? []);
  form.event_types = joinCommaList(user.event_types ?? []);
  return form;
}

/** Empty texts are left out (no change); both lists are always sent. */
export function requestFromForm(form: ProfileForm): UpdateProfileRequest {
  const request: UpdateProfileRequest = {};
  for (const key of TEXT_KEYS) {
    const text = form[key].trim();
    if (text) request[key] = text;
  }
  request.music_styles = splitCommaList(form.music_styles);
  request.event_types = splitCommaList(form.event_types);
  return request;
}
