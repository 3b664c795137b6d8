-- The sync row gets a primary key of its own that says nothing about whose row it is.
--
-- Realtime sends a delete of a published table without row-level security (the row is gone, so
-- no policy can be checked against it) to every subscriber of the table, with an old record of
-- the primary key alone. With user_id as the primary key, any signed-in user subscribed to
-- cloud_sync_state unfiltered learned the id of every user who cleared a snapshot or whose
-- account was deleted. A random id tells nothing; user_id stays unique and not null, so the
-- procedures (on conflict (user_id)), the policies, the trigger and reads by user_id are as
-- before.
--
-- The replica identity stays the primary key, on purpose: with full old rows, realtime judges a
-- delete's filters on every old column, and filters such as user_id=lt.<value> or
-- user_id=in.(…) on a few subscriptions would tell others whose row went. As a consequence a
-- user_id filter never matches a delete: the program learns of a cleared snapshot through a
-- binding for DELETE without filter, whose old record is {"id": …}, compared with the id of the
-- row it read (or by reading its row again).
--
-- Of the other published table, app_announcements already has a random primary key.

alter table public.cloud_sync_state add column id uuid not null default gen_random_uuid();
alter table public.cloud_sync_state alter column user_id set not null;
alter table public.cloud_sync_state add constraint cloud_sync_state_user_id_key unique (user_id);
alter table public.cloud_sync_state drop constraint cloud_sync_state_pkey;
alter table public.cloud_sync_state add constraint cloud_sync_state_pkey primary key (id);
alter table public.cloud_sync_state replica identity default;
