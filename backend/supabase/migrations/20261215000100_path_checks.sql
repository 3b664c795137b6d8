-- Object paths are checked whole. Checking only how a path begins let through names such as
-- <uid>/sync/../../<other uid>/sync/x.json.gz, which start in the caller's folder and, read as a
-- path, end in another user's. Replaces the checks of the procedures and bucket policies of
-- 20261214000100, 000200 and 000300.

-- True when every segment of the path has a name: no empty segment (a leading, trailing or
-- doubled slash) and no "." or "..".
create function private.path_segments_named(p_path text) returns boolean
language sql immutable set search_path = '' as $$
  select p_path is not null and p_path !~ '(^|/)\.{0,2}(/|$)'
$$;

-- The one form of a snapshot's object: <user id>/sync/<lowercase canonical UUID>.json.gz.
create function private.is_snapshot_path(p_user uuid, p_path text) returns boolean
language sql immutable set search_path = '' as $$
  select p_user is not null and p_path is not null
     and p_path ~ ('^' || p_user::text
                   || '/sync/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.json\.gz$')
$$;

revoke execute on function private.path_segments_named(text), private.is_snapshot_path(uuid, text)
  from public, anon;
grant execute on function private.path_segments_named(text), private.is_snapshot_path(uuid, text)
  to authenticated;

-- Rows written from now on hold a snapshot path of that form (rows already stored are left as
-- they are: only the procedures write them).
alter table public.cloud_sync_state
  add constraint cloud_sync_state_object_path_form
  check (private.is_snapshot_path(user_id, object_path)) not valid;

create or replace function public.update_my_profile(p_name text, p_avatar_path text default null)
returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
  uid uuid := private.require_user();
  result public.profiles;
begin
  if p_avatar_path is not null
     and (p_avatar_path not like uid::text || '/%' or not private.path_segments_named(p_avatar_path)) then
    raise exception 'invalid_avatar_path';
  end if;
  update public.profiles
     set display_name = coalesce(nullif(btrim(p_name), ''), display_name),
         avatar_path = coalesce(p_avatar_path, avatar_path),
         updated_at = now()
   where id = uid
  returning * into result;
  return to_jsonb(result);
end $$;

create or replace function public.publish_cloud_sync_snapshot(p_expected_hash text, p_new_hash text,
                                                              p_object_path text) returns jsonb
language plpgsql set search_path = '' as $$
declare
  uid uuid := private.require_user();
  current public.cloud_sync_state;
  published boolean;
begin
  if exists (select 1 from public.profiles where id = uid and not auto_sync_enabled) then
    raise exception 'automatic_sync_disabled';
  end if;
  if p_new_hash is null or p_new_hash !~ '^[0-9a-f]{64}$' then
    raise exception 'invalid_hash';
  end if;
  if not private.is_snapshot_path(uid, p_object_path) then
    raise exception 'invalid_object_path';
  end if;
  if not exists (select 1 from storage.objects
                  where bucket_id = 'user-backups' and name = p_object_path) then
    raise exception 'snapshot_object_missing';
  end if;

  perform set_config('varnelo.sync_procedure', 'on', true);
  if p_expected_hash is null then
    insert into public.cloud_sync_state (user_id, content_hash, object_path)
    values (uid, p_new_hash, p_object_path)
    on conflict (user_id) do nothing;
  else
    update public.cloud_sync_state
       set content_hash = p_new_hash, object_path = p_object_path, updated_at = now()
     where user_id = uid and content_hash = p_expected_hash;
  end if;
  published := found;
  perform set_config('varnelo.sync_procedure', '', true);

  select * into current from public.cloud_sync_state where user_id = uid;
  return jsonb_build_object('published', published,
                            'content_hash', current.content_hash,
                            'object_path', current.object_path,
                            'updated_at', current.updated_at);
end $$;

-- The buckets' policies: the same folders as before, and every segment of the name named.
drop policy "user-backups: a user reads their own snapshots" on storage.objects;
drop policy "user-backups: a user adds their own snapshots" on storage.objects;
drop policy "user-backups: a user removes their own snapshots" on storage.objects;
drop policy "profile-avatars: a user reads their own picture" on storage.objects;
drop policy "profile-avatars: a user adds their own picture" on storage.objects;
drop policy "profile-avatars: a user removes their own picture" on storage.objects;

create policy "user-backups: a user reads their own snapshots" on storage.objects
  for select to authenticated
  using (bucket_id = 'user-backups'
         and (storage.foldername(name))[1] = (select auth.uid())::text
         and (storage.foldername(name))[2] = 'sync'
         and private.path_segments_named(name));

create policy "user-backups: a user adds their own snapshots" on storage.objects
  for insert to authenticated
  with check (bucket_id = 'user-backups'
              and (storage.foldername(name))[1] = (select auth.uid())::text
              and (storage.foldername(name))[2] = 'sync'
              and private.path_segments_named(name));

create policy "user-backups: a user removes their own snapshots" on storage.objects
  for delete to authenticated
  using (bucket_id = 'user-backups'
         and (storage.foldername(name))[1] = (select auth.uid())::text
         and (storage.foldername(name))[2] = 'sync'
         and private.path_segments_named(name));

create policy "profile-avatars: a user reads their own picture" on storage.objects
  for select to authenticated
  using (bucket_id = 'profile-avatars'
         and (storage.foldername(name))[1] = (select auth.uid())::text
         and private.path_segments_named(name));

create policy "profile-avatars: a user adds their own picture" on storage.objects
  for insert to authenticated
  with check (bucket_id = 'profile-avatars'
              and (storage.foldername(name))[1] = (select auth.uid())::text
              and private.path_segments_named(name));

create policy "profile-avatars: a user removes their own picture" on storage.objects
  for delete to authenticated
  using (bucket_id = 'profile-avatars'
         and (storage.foldername(name))[1] = (select auth.uid())::text
         and private.path_segments_named(name));
