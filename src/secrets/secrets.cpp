/*
 * Stores, reads and removes per-key secrets in the desktop Secret Service through libsecret. Each
 * entry is found by a fixed service attribute plus the key as its account. Every public call opens
 * the service anew with open_service and builds the attribute table with attributes. It then makes
 * one synchronous libsecret call and releases the table, the service and any value before it
 * checks the outcome. Failures become AppError carrying take_message's text, and a loaded secret
 * must be valid UTF-8 to be returned.
 */
#include "secrets/secrets.h"

#include <libsecret/secret.h>

#include "fs/file_io.h"

namespace orvale_app_lib::secrets {

namespace {

// A generic password: (service, account) like the macOS keychain's.
const SecretSchema* schema() {
  // SECRET_SCHEMA_DONT_MATCH_NAME makes lookups match items by their attributes alone; the
  // null-named entry ends the attribute list and the trailing fields are libsecret's reserved
  // ones.
  static const SecretSchema s = {"app.orvale.desktop.GenericPassword",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  // The schema is static, so the pointer stays valid for every later libsecret call.
  return &s;
}

// Takes ownership of the error: copies its message, or a fixed fallback when there is no error or
// no message, then frees it.
std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "erro desconhecido";
  if (error) g_error_free(error);
  return text;
}

// Opening the entry: reaching the Secret Service at all.
Result<SecretService*> open_service() {
  GError* error = nullptr;
  // A session is opened so secret values can be transferred; the caller must drop the returned
  // reference with g_object_unref.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!service) return AppError("Falha ao acessar o armazenamento seguro: " + take_message(error));
  return service;
}

// Returns a new table that the caller must unref; the name/value pairs end with nullptr, and the
// service attribute is always kService.
GHashTable* attributes(const std::string& key) {
  return secret_attributes_build(schema(), "service", kService, "account", key.c_str(), nullptr);
}

}  // namespace

Result<std::optional<std::string>> load(const std::string& key) {
  ORVALE_ASSIGN(SecretService * service, open_service());
  GHashTable* attrs = attributes(key);
  GError* error = nullptr;
  // value is null both when nothing matches and on failure, so the error is tested before the
  // value.
  SecretValue* value = secret_service_lookup_sync(service, schema(), attrs, nullptr, &error);
  // Table and service are released before any result check, so no return path leaks them.
  g_hash_table_unref(attrs);
  g_object_unref(service);
  if (error)
    return AppError("Falha ao ler segredo do armazenamento seguro: " + take_message(error));
  // No matching item is not an error: it loads as an empty optional.
  if (!value) return std::optional<std::string>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // The length is passed explicitly, so embedded zero bytes are kept; a null pointer gives an
  // empty text.
  std::string secret(bytes ? bytes : "", length);
  secret_value_unref(value);
  // The check runs on the copy, after the libsecret value has been released.
  if (!fs::is_valid_utf8(secret)) {
    return AppError("Falha ao ler segredo do armazenamento seguro: o segredo não é UTF-8 válido");
  }
  return std::optional<std::string>(std::move(secret));
}

Result<void> save(const std::string& key, const std::string& secret) {
  ORVALE_ASSIGN(SecretService * service, open_service());
  GHashTable* attrs = attributes(key);
  SecretValue* value =
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  std::string label = std::string(kService) + ": " + key;
  GError* error = nullptr;
  // Stored in the default collection under a label of kService plus the key; the same attributes
  // identify the same entry on later loads.
  gboolean stored = secret_service_store_sync(service, schema(), attrs, SECRET_COLLECTION_DEFAULT,
                                              label.c_str(), value, nullptr, &error);
  secret_value_unref(value);
  g_hash_table_unref(attrs);
  g_object_unref(service);
  if (!stored)
    return AppError("Falha ao salvar segredo no armazenamento seguro: " + take_message(error));
  return {};
}

Result<void> delete_(const std::string& key) {
  ORVALE_ASSIGN(SecretService * service, open_service());
  GHashTable* attrs = attributes(key);
  GError* error = nullptr;
  // Only a set error counts as a failure, so deleting a key with no entry succeeds.
  secret_service_clear_sync(service, schema(), attrs, nullptr, &error);  // false also when absent
  g_hash_table_unref(attrs);
  g_object_unref(service);
  if (error)
    return AppError("Falha ao remover segredo do armazenamento seguro: " + take_message(error));
  return {};
}

}  // namespace orvale_app_lib::secrets
