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
puts [movefile dst2/moved.txt dst2/a.txt -overwrite]
puts [readfile dst2/moved.txt]
puts [catch {movefile nosuch.txt x.txt} m]

# ren never replaces either.
puts [ren dst2/moved.txt renamed.txt]
puts [ren renamed.txt dst2/a.txt]
puts [ren nosuch.txt other.txt]
puts [file rename renamed.txt again.txt]
puts [readfile again.txt]
