// What every service of the stand-in shares.
import type { Database } from "./database.ts";
import type { Claims, PlatformKeys } from "./keys.ts";

export interface Platform {
  url: string;
  keys: PlatformKeys;
  db: Database;
  /** Folder holding the bytes of storage objects, by object id. */
  filesDir: string;
}

/** Who a request is: the claims it runs with, and whether a user token (not a key) said so. */
export interface Caller {
  claims: Claims;
  userToken: string | null;
}
