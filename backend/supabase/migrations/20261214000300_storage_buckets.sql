-- Buckets and who reaches which objects. A user reaches only objects under their own id;
-- snapshots live under <user id>/sync/. There is no update policy: an object is never
-- overwritten, a new snapshot is a new file.

insert into storage.buckets (id, name, public, file_size_limit, allowed_mime_types) values
  ('user-backups', 'user-backups', false, 200 * 1024 * 1024, array['application/gzip']),
  ('profile-avatars', 'profile-avatars', false, 1024 * 1024,
   array['image/png', 'image/jpeg', 'image/webp']);

create policy "user-backups: a user reads their own snapshots" on storage.objects
  for select to authenticated
  using (bucket_id = 'user-backups'
         and (storage.foldername(name))[1] = (select auth.uid())::text
         and (storage.foldername(name))[2] = 'sync');

create policy "user-backups: a user adds their own snapshots" on storage.objects
  for insert to authenticated
  with check (bucket_id = 'user-backups'
              and (storage.foldername(name))[1] = (select auth.uid())::text
              and (storage.foldername(name))[2] = 'sync');

create policy "user-backups: a user removes their own snapshots" on storage.objects
  for delete to authenticated
  using (bucket_id = 'user-backups'
         and (storage.foldername(name))[1] = (select auth.uid())::text
         and (storage.foldername(name))[2] = 'sync');

create policy "profile-avatars: a user reads their own picture" on storage.objects
  for select to authenticated
  using (bucket_id = 'profile-avatars' and (storage.foldername(name))[1] = (select auth.uid())::text);

create policy "profile-avatars: a user adds their own picture" on storage.objects
  for insert to authenticated
  with check (bucket_id = 'profile-avatars'
              and (storage.foldername(name))[1] = (select auth.uid())::text);

create policy "profile-avatars: a user removes their own picture" on storage.objects
  for delete to authenticated
  using (bucket_id = 'profile-avatars' and (storage.foldername(name))[1] = (select auth.uid())::text);
