# copyfile, movefile and ren: folders, overwriting, refusals; nothing is lost on a failure.
cd $env(MOXEL_TEST_TMP)
md src
writefile src/a.txt alpha
writefile src/b.txt beta
md src/sub
# A folder ending in a separator into a new folder ending in one: created, every file copied.
puts [copyfile src/ dst/]
puts [glob "dst/*"]
puts [copyfile src/ dst/]
writefile src/a.txt ALPHA
puts [copyfile src/a.txt dst/ -y]
puts [readfile dst/a.txt]
# A pattern, and a single file to a file name.
puts [copyfile "src/*.txt" dst2/]
puts [copyfile src/b.txt single.txt]
puts [readfile single.txt]
puts [copyfile src/b.txt single.txt]
puts [copyfile "src/nothing*.txt" dst/]
# A read-only target is never replaced, even with -y.
writefile locked.txt "keep me"
exec chmod 444 locked.txt
puts [copyfile src/a.txt locked.txt -y]
puts [readfile locked.txt]
puts [catch {copyfile src/a.txt "dst/*.txt"} m]

# movefile: into a folder, onto a name, refusals.
puts [movefile single.txt moved.txt]
puts [is_file single.txt][is_file moved.txt]
puts [movefile moved.txt dst2]
puts [glob "dst2/*"]
puts [catch {movefile dst2/moved.txt dst2/a.txt} m]
# With -overwrite, as the message asks, the target is replaced; a read-only one never is.
writefile dst2/keep.txt kept
puts [movefile dst2/a.txt dst2/keep.txt -overwrite]
puts "[is_file dst2/a.txt] [readfile dst2/keep.txt]"
exec chmod 444 dst2/keep.txt
puts "[movefile dst2/moved.txt dst2/keep.txt -overwrite] [get_win_error] [readfile dst2/keep.txt]"
exec chmod 644 dst2/keep.txt
puts [catch {movefile dst2 dst2/keep.txt -overwrite}]
puts [readfile dst2/moved.txt]
puts [catch {movefile nosuch.txt x.txt} m]

# ren never replaces either.
puts [ren dst2/moved.txt renamed.txt]
puts [ren renamed.txt dst2/keep.txt]
puts [ren nosuch.txt other.txt]
puts [file rename renamed.txt again.txt]
puts [readfile again.txt]
